// Stands in front of the device library's own header for the game's files only.
#error "X11/Xlib.h: game code does not include device headers; it talks to the machine through platform/'s interfaces"

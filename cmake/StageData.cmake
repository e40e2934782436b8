# Stages the game's data: copies each file of LIST (lines "source=relative
# name") to OUT/<relative name> and writes OUT/manifest.txt, the sorted list of
# the names. OUT is made afresh, so it holds the manifest's files alone.
#   cmake -DLIST=<file> -DOUT=<dir> -P StageData.cmake
file(REMOVE_RECURSE "${OUT}")
file(STRINGS "${LIST}" entries)
set(names)
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" at REVERSE)
  string(SUBSTRING "${entry}" 0 ${at} source)
  math(EXPR after "${at} + 1")
  string(SUBSTRING "${entry}" ${after} -1 name)
  get_filename_component(folder "${OUT}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${source}" "${OUT}/${name}")
  list(APPEND names "${name}")
endforeach()
list(SORT names)
list(JOIN names "\n" text)
file(WRITE "${OUT}/manifest.txt" "# The game's data files, one relative name a line; written by the build.\n${text}\n")

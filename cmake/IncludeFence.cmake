# The include fence: what each layer's files may include.
#
#   cmake -DROOT=<source tree> [-DSTAMP=<file>] -P cmake/IncludeFence.cmake
#
# The game (state/, widgets/, code/) sees the machine only through the
# device-free platform core, so it builds and runs headless:
#   - state/    the standard library, Box2D, nlohmann-json, pugixml, the core
#               (platform/*.h) and state/ itself;
#   - widgets/  all that and state/;
#   - code/     all that, state/ and widgets/.
# The core (platform/*.h and platform/*.cpp) includes the standard library,
# nlohmann-json and its own headers. The adapters' folders (platform/sdl/,
# platform/curl/, platform/store/, platform/box2d/) are theirs and app/'s.
#
# Every include outside these is reported as FILE:LINE with the header, and
# the check fails; on success it touches STAMP (for the build's step). Files
# are read as text: an include under #if 0 or in a comment is held to the
# same rules.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "include fence: give -DROOT=<source tree>")
endif()
cmake_path(ABSOLUTE_PATH ROOT NORMALIZE)
string(REGEX REPLACE "/$" "" ROOT "${ROOT}")

# The C++20 standard library's headers.
set(STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution filesystem format forward_list fstream functional future initializer_list
  iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
  mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
  semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
  string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version)

set(GAME_LAYERS state widgets code)  # lowest first: a layer includes those up to itself
set(ADAPTERS box2d curl sdl store)

# The layer a path under ROOT belongs to: state, widgets, code, core, an
# adapter's name as adapter:NAME, or other.
function(layer_of rel out)
  if(rel MATCHES "^(state|widgets|code)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(rel MATCHES "^platform/[^/]+$")
    set(${out} core PARENT_SCOPE)
  elseif(rel MATCHES "^platform/([^/]+)/")
    set(${out} "adapter:${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} other PARENT_SCOPE)
  endif()
endfunction()

# A library header the layer may name: "" when allowed, else why not.
function(library_verdict layer name out)
  if(name IN_LIST STANDARD_HEADERS OR name MATCHES "^nlohmann/")
    set(${out} "" PARENT_SCOPE)
  elseif(NOT layer STREQUAL "core" AND (name MATCHES "^box2d/" OR name STREQUAL "pugixml.hpp"))
    set(${out} "" PARENT_SCOPE)
  elseif(layer STREQUAL "core")
    set(${out} "not the standard library or nlohmann-json, all the platform core includes besides its own headers" PARENT_SCOPE)
  else()
    set(${out} "not the standard library, Box2D, nlohmann-json, pugixml, the platform core (platform/*.h) or the game's own" PARENT_SCOPE)
  endif()
endfunction()

# A header of the project the layer may name: "" when allowed, else why not.
function(project_verdict layer target out)
  layer_of("${target}" to)
  if(to STREQUAL "core")
    set(${out} "" PARENT_SCOPE)
  elseif(to MATCHES "^adapter:(.*)")
    set(${out} "an adapter's header (platform/${CMAKE_MATCH_1}/), for that adapter and app/ only: what the game needs of an adapter goes through a platform core interface" PARENT_SCOPE)
  elseif(layer STREQUAL "core")
    set(${out} "not the platform core's own: the core includes no other layer" PARENT_SCOPE)
  elseif(to STREQUAL "other")
    set(${out} "not the platform core (platform/*.h) or the game's own (state/, widgets/, code/)" PARENT_SCOPE)
  else()
    list(FIND GAME_LAYERS "${layer}" from_rank)
    list(FIND GAME_LAYERS "${to}" to_rank)
    if(to_rank GREATER from_rank)
      set(${out} "in ${to}/, a layer above ${layer}/ (state/, then widgets/, then code/): includes run only down" PARENT_SCOPE)
    else()
      set(${out} "" PARENT_SCOPE)
    endif()
  endif()
endfunction()

set(files)
foreach(layer IN LISTS GAME_LAYERS)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.hpp" "${ROOT}/${layer}/*.cpp")
  list(APPEND files ${found})
endforeach()
file(GLOB found LIST_DIRECTORIES false "${ROOT}/platform/*.h" "${ROOT}/platform/*.cpp")
list(APPEND files ${found})
list(SORT files)

set(faults 0)
set(checked 0)
foreach(file IN LISTS files)
  file(RELATIVE_PATH rel "${ROOT}" "${file}")
  layer_of("${rel}" layer)
  get_filename_component(dir "${file}" DIRECTORY)
  file(READ "${file}" text)
  # One list element a line: the characters a CMake list treats specially
  # are taken out first (only the header's name matters).
  string(REGEX REPLACE "[][;\\\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(why "")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(name "${CMAKE_MATCH_1}")
      set(shown "<${name}>")
      set(quoted FALSE)
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
      set(shown "\"${name}\"")
      set(quoted TRUE)
    else()
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*" "" shown "${line}")
      string(STRIP "${shown}" shown)
      set(why "an include must name its header (<...> or \"...\")")
    endif()
    if(NOT why)
      # The file it names: beside the includer (quoted only), else from the
      # source tree's root (the project's include directory).
      set(target "")
      if(quoted AND EXISTS "${dir}/${name}" AND NOT IS_DIRECTORY "${dir}/${name}")
        set(target "${dir}/${name}")
      elseif(EXISTS "${ROOT}/${name}" AND NOT IS_DIRECTORY "${ROOT}/${name}")
        set(target "${ROOT}/${name}")
      endif()
      if(target)
        cmake_path(NORMAL_PATH target)
        cmake_path(IS_PREFIX ROOT "${target}" NORMALIZE inside)
        if(inside)
          file(RELATIVE_PATH target_rel "${ROOT}" "${target}")
          project_verdict("${layer}" "${target_rel}" why)
          if(NOT target_rel STREQUAL name)
            set(shown "${shown} (${target_rel})")
          endif()
        else()
          library_verdict("${layer}" "${name}" why)
        endif()
      else()
        library_verdict("${layer}" "${name}" why)
      endif()
    endif()
    if(why)
      message(NOTICE "${rel}:${number}: error: #include ${shown}: ${why}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(faults GREATER 0)
  message(FATAL_ERROR "include fence: ${faults} include(s) outside the layers, above (docs/ARCHITECTURE.md, \"Layers and targets\")")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
message(STATUS "include fence: ${checked} includes in ${count} files of the game and the platform core hold")

# The include fence stops every include that leaves the layers, names each by
# file, line and header, and lets the allowed ones through.
#
#   cmake -DFENCE=cmake/IncludeFence.cmake -DWORK=<empty folder> -P tests/include_fence_test.cmake
#
# A small tree is written into WORK: a game and a core file including what
# they may and what they may not, then the fence runs over it.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/platform/Graphic.h" "#pragma once\n")
file(WRITE "${WORK}/platform/sdl/SdlPlatform.h" "#pragma once\n")
file(WRITE "${WORK}/platform/box2d/PhysicsHeap.h" "#pragma once\n")
file(WRITE "${WORK}/code/PromoFeed.h" "#pragma once\n")
file(WRITE "${WORK}/state/GameState.h" "#pragma once\n")
file(WRITE "${WORK}/code/Stray.cpp" [=[
#include <SDL2/SDL_timer.h>
#include <box2d/box2d.h>
#include <cairo/cairo-pdf.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sodium/crypto_box.h>
#include <vector>
#include <curl/curl.h>
#include "platform/sdl/SdlPlatform.h"
#include "../platform/Graphic.h"
#include "PromoFeed.h"
  #  include "../state/GameState.h"
#include "../platform/box2d/PhysicsHeap.h"
#include <unistd.h>
#include "Missing.h"
#include SOME_HEADER
]=])
file(WRITE "${WORK}/widgets/Holder.h" [=[
#pragma once
#include <string>

#include "../code/PromoFeed.h"
#include "../state/GameState.h"
#include "../platform/Graphic.h"
]=])
file(WRITE "${WORK}/state/Loop.h" [=[
#include "../widgets/Holder.h"
#include "GameState.h"
]=])
file(WRITE "${WORK}/platform/Core.cpp" [=[
#include "Graphic.h"
#include <box2d/box2d.h>
#include "sdl/SdlPlatform.h"
#include <nlohmann/json_fwd.hpp>
#include "../state/GameState.h"
]=])

# Each include the fence must report: file, line, and the header as written.
set(expected
  "code/Stray.cpp:1: error: #include <SDL2/SDL_timer.h>"
  "code/Stray.cpp:3: error: #include <cairo/cairo-pdf.h>"
  "code/Stray.cpp:6: error: #include <sodium/crypto_box.h>"
  "code/Stray.cpp:8: error: #include <curl/curl.h>"
  "code/Stray.cpp:9: error: #include \"platform/sdl/SdlPlatform.h\""
  "code/Stray.cpp:13: error: #include \"../platform/box2d/PhysicsHeap.h\""
  "code/Stray.cpp:14: error: #include <unistd.h>"
  "code/Stray.cpp:15: error: #include \"Missing.h\""
  "code/Stray.cpp:16: error: #include SOME_HEADER"
  "widgets/Holder.h:4: error: #include \"../code/PromoFeed.h\""
  "state/Loop.h:1: error: #include \"../widgets/Holder.h\""
  "platform/Core.cpp:2: error: #include <box2d/box2d.h>"
  "platform/Core.cpp:3: error: #include \"sdl/SdlPlatform.h\""
  "platform/Core.cpp:5: error: #include \"../state/GameState.h\"")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DSTAMP=${WORK}/stamp -P ${FENCE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "${out}${err}")
set(failed FALSE)
if(result EQUAL 0)
  message(NOTICE "the fence passed a tree with stray includes")
  set(failed TRUE)
endif()
if(EXISTS "${WORK}/stamp")
  message(NOTICE "the fence stamped a tree with stray includes as checked")
  set(failed TRUE)
endif()
foreach(line IN LISTS expected)
  string(FIND "${report}" "${line}" at)
  if(at EQUAL -1)
    message(NOTICE "not reported: ${line}")
    set(failed TRUE)
  endif()
endforeach()
# Nothing else: the allowed includes pass.
string(REGEX MATCHALL "[^\n]*: error: [^\n]*" reported "${report}")
list(LENGTH reported got)
list(LENGTH expected want)
if(NOT got EQUAL want)
  message(NOTICE "${got} includes reported, ${want} expected")
  set(failed TRUE)
endif()
string(FIND "${report}" "adapter" names_adapter)
if(names_adapter EQUAL -1)
  message(NOTICE "the report does not say an adapter's header is the adapter's")
  set(failed TRUE)
endif()
if(failed)
  message(FATAL_ERROR "the fence's report:\n${report}")
endif()

# The same tree with its stray includes taken out passes and is stamped.
file(REMOVE "${WORK}/code/Stray.cpp" "${WORK}/state/Loop.h" "${WORK}/platform/Core.cpp")
file(WRITE "${WORK}/widgets/Holder.h" "#include <string>\n#include \"../state/GameState.h\"\n#include \"../platform/Graphic.h\"\n")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -DSTAMP=${WORK}/stamp -P ${FENCE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK}/stamp")
  message(FATAL_ERROR "the fence stopped a tree that keeps to the layers:\n${out}${err}")
endif()

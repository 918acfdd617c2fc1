# The layer check run on small trees of its own: a clean tree passes, and each fault on the table
# below makes it fail with its own message.
#   cmake -DCHECK=<check.cmake> -DWORK=<scratch folder> -P check-test.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<check.cmake> -DWORK=<scratch folder> -P check-test.cmake")
endif()

# The clean tree: two platform layers, the program above them, tests of the lowest and of the
# program, and shared helpers.
set(table [[
layer base  -     src/platform/base
layer top   base  src/platform/top
layer prog  top   src/prog
tests tests/platform/base  base
tests tests/prog           prog
shared tests/support       prog
]])
set(tree
  "src/platform/base/Base.h|#pragma once\n#include <vector>\n"
  "src/platform/base/Base.cpp|#include \"platform/base/Base.h\"\n#include \"Base.h\"\nauto text = \"#include \\\"prog/Prog.h\\\"\"\n"
  "src/platform/top/Top.h|#pragma once\n#include \"platform/base/Base.h\"\n"
  "src/prog/Prog.h|#pragma once\n  #  include \"platform/top/Top.h\"\n#include \"../platform/base/Base.h\"\n"
  "tests/support/Helper.h|#pragma once\n#include \"prog/Prog.h\"\n"
  "tests/platform/base/BaseFixture.h|#pragma once\n#include \"platform/base/Base.h\"\n#include \"support/Helper.h\"\n"
  "tests/prog/ProgFixture.h|#pragma once\n#include \"platform/base/BaseFixture.h\"\n#include \"BaseFixture.h\"\n"
  "tests/prog/ProgTest.cpp|#include \"ProgFixture.h\"\n#include \"nowhere/Missing.h\"\n")

# name | file (appended to, or made) | its text | what the check says: PASS, or a pattern of its
# message.
set(cases
  "clean|src/platform/base/Base.cpp||PASS"
  "includes of others are let be|src/platform/base/Base.cpp|#include <expat.h>\n#include \"QtCore/QString\"\n|PASS"
  "upward in the platform|src/platform/base/Up.cpp|#include \"platform/top/Top.h\"\n|Up.cpp:1: \\(layer base\\) includes src/platform/top/Top.h of layer top: it is not below layer base"
  "upward, angled|src/platform/base/Up.cpp|#include <platform/top/Top.h>\n|Up.cpp:1: .*it is not below layer base"
  "upward by a relative path|src/platform/base/Up.cpp|\n\n#include \"../top/Top.h\"\n|Up.cpp:3: .*includes src/platform/top/Top.h"
  "the platform includes the program|src/platform/top/Up.h|#include \"prog/Prog.h\"\n|Up.h:1: .*the platform never includes the program"
  "the program includes a test's header|src/prog/Prog.cpp|#include \"support/Helper.h\"\n|Prog.cpp:1: .*never include a test's header"
  "a test includes a layer above its own|tests/platform/base/UpTest.cpp|#include \"prog/Prog.h\"\n|UpTest.cpp:1: \\(the tests of base\\) includes src/prog/Prog.h of layer prog"
  "a test includes the tests of a layer above|tests/platform/base/UpTest.cpp|#include \"prog/ProgFixture.h\"\n|UpTest.cpp:1: .*includes tests/prog/ProgFixture.h of the tests of prog"
  "a test includes one found by name|tests/platform/base/UpTest.cpp|#include \"ProgFixture.h\"\n|UpTest.cpp:1: .*includes tests/prog/ProgFixture.h"
  "a folder in no row|src/other/Other.cpp|#include \"platform/base/Base.h\"\n|src/other/Other.cpp: in no row of the layer table"
  "a layer on one named after it|layers.txt|layer early later src/early\nlayer later - src/later\n|layer early is built on later, which is not a layer named before it"
  "a platform layer on the program|layers.txt|layer low prog src/platform/low\n|platform layer low is built on prog, a layer of the program"
  "tests of no layer|layers.txt|tests tests/other nothing\n|tests/other tests nothing, which is not a layer"
)

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 text)
  list(GET fields 3 expected)
  string(MAKE_C_IDENTIFIER "${name}" folder)
  set(root ${WORK}/${folder})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/layers.txt "${table}")
  foreach(entry IN LISTS tree)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 content)
    string(REPLACE "\\n" "\n" content "${content}")
    file(WRITE ${root}/${path} "${content}")
  endforeach()
  string(REPLACE "\\n" "\n" text "${text}")
  file(APPEND ${root}/${file} "${text}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DTABLE=${root}/layers.txt -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      list(APPEND failures "${name}: the check failed on a clean tree:\n${out}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${name}: the check passed; expected: ${expected}")
  elseif(NOT out MATCHES "${expected}")
    list(APPEND failures "${name}: the check failed, but not with: ${expected}\n${out}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()

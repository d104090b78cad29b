# The unity batches (cmake/UnityBuild.cmake) read what each file keeps to
# itself and never put two files that share a name into one batch: a file read
# wrongly could be batched with a namesake and break the build, or worse,
# change which helper a call picks.
#   cmake -DPELLOQUIN_SOURCE_DIR=... -DWORK_DIR=... -P UnityBatchesTests.cmake
cmake_minimum_required(VERSION 3.25)
set(PROJECT_SOURCE_DIR "${PELLOQUIN_SOURCE_DIR}")
set(PELLOQUIN_PRECOMPILED_HEADERS ON)
include("${PELLOQUIN_SOURCE_DIR}/cmake/UnityBuild.cmake")
set(failures "")

# Each file in UnityBatches/ says on its first line which names it keeps to itself.
file(GLOB cases "${CMAKE_CURRENT_LIST_DIR}/UnityBatches/*.txt")
foreach(case IN LISTS cases)
  file(STRINGS "${case}" first LIMIT_COUNT 1)
  string(REGEX REPLACE "^// keeps: *" "" expected "${first}")
  string(REPLACE " " ";" expected "${expected}")
  pelloquin_file_local_names("${case}" names)
  if(NOT names STREQUAL expected)
    get_filename_component(name "${case}" NAME)
    string(APPEND failures "\n  ${name}: read [${names}], expected [${expected}]")
  endif()
endforeach()

# Two files a batch: namesakes go apart (an overload is a namesake too), a
# file without a clash takes the first batch with room.
file(REMOVE_RECURSE "${WORK_DIR}")
set(PELLOQUIN_UNITY_BATCH_SIZE 2)
set(files "")
foreach(file helper helper_again other plain more)
  list(APPEND files "${WORK_DIR}/${file}.cpp")
endforeach()
file(WRITE "${WORK_DIR}/helper.cpp" "namespace {\nint text()\n{\n    return 1;\n}\n}  // namespace\n")
file(WRITE "${WORK_DIR}/other.cpp" "namespace {\nint other()\n{\n    return 2;\n}\n}  // namespace\n")
file(WRITE "${WORK_DIR}/helper_again.cpp" "namespace {\nint text(int)\n{\n    return 3;\n}\n}  // namespace\n")
file(WRITE "${WORK_DIR}/plain.cpp" "int Plain::value() const\n{\n    return 4;\n}\n")
file(WRITE "${WORK_DIR}/more.cpp" "int More::value() const\n{\n    return 5;\n}\n")
pelloquin_unity_batches("${files}" batches)
if(NOT batches STREQUAL "0;1;0;1;2")
  string(APPEND failures "\n  batches of helper, helper_again, other, plain, more: [${batches}], expected [0;1;0;1;2]")
endif()

if(failures)
  message(FATAL_ERROR "Unity batches:${failures}")
endif()

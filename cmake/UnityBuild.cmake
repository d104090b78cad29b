# Unity batches: CMake compiles the program's layers a batch of their .cpp
# files at a time, each batch one generated file that includes its members in
# turn. The headers, our own ones included, are then parsed and their inline
# functions and templates compiled once a batch instead of once a file: on a
# cold build that is most of the libraries' processor time. The files of a
# batch share one translation unit, so what a file keeps to itself (in
# `namespace {` or behind `static`) is seen by the files after it in the batch:
# two helpers of one name would be a redefinition, or worse, an overload that
# the other file's calls could pick without a word. So the batches are not cut
# blindly: pelloquin_unity_build() reads the names each file keeps to itself
# and never puts two files that share one into one batch; a new file needs no
# care. A build with -DPELLOQUIN_UNITY_BUILD=OFF compiles every file on its
# own; one with -DPELLOQUIN_PRECOMPILED_HEADERS=OFF does too, so that it still
# shows a missing include, which a file's batch mates would hide.
option(PELLOQUIN_UNITY_BUILD "Compile the libraries' files in batches (with the precompiled headers only)" ON)
set(PELLOQUIN_UNITY_BATCH_SIZE 16 CACHE STRING "Files in each unity batch at most")

# The names `file` keeps to itself: what a line at the start of a line defines
# (a function, a constant, a type) inside `namespace {` or behind `static`.
function(pelloquin_file_local_names file out)
  file(STRINGS "${file}" lines)
  set(depth 0)
  set(anonymous -1)  # the depth inside `namespace {`, while in it
  set(names "")
  foreach(line IN LISTS lines)
    # Braces in strings, characters and comments do not count.
    string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" code "${line}")
    string(REGEX REPLACE "'([^'\\\\]|\\\\.)*'" "''" code "${code}")
    string(REGEX REPLACE "//.*" "" code "${code}")
    set(name "")
    if(depth EQUAL anonymous OR code MATCHES "^static ")
      if(code MATCHES "^(struct|class|enum class|enum|union) ([A-Za-z_][A-Za-z0-9_]*)")
        set(name "${CMAKE_MATCH_2}")
      elseif(code MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) =")
        set(name "${CMAKE_MATCH_1}")
      elseif(NOT code MATCHES "^(return|else|case|template|typename|namespace|using|friend|Q_[A-Z_]+) "
             AND code MATCHES "^[A-Za-z_][^=;(]*[ *&]([A-Za-z_][A-Za-z0-9_]*) *(\\(|=|{|\\[|;)")
        set(name "${CMAKE_MATCH_1}")
      endif()
    endif()
    if(name)
      list(APPEND names "${name}")
    endif()
    if(code MATCHES "^namespace {")
      math(EXPR anonymous "${depth} + 1")
    endif()
    string(REGEX REPLACE "[^{]" "" opened "${code}")
    string(REGEX REPLACE "[^}]" "" closed "${code}")
    string(LENGTH "${opened}" opened)
    string(LENGTH "${closed}" closed)
    math(EXPR depth "${depth} + ${opened} - ${closed}")
    if(depth LESS anonymous)
      set(anonymous -1)
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The batch of each of `files`, in order (a list as long as `files`): each
# file goes into the first batch that has room and holds none of the names it
# keeps to itself.
function(pelloquin_unity_batches files out)
  set(batches 0)
  set(chosen_batches "")
  foreach(file IN LISTS files)
    pelloquin_file_local_names("${file}" names)
    set(chosen "")
    set(batch 0)
    while(batch LESS batches AND chosen STREQUAL "")
      list(LENGTH batch_${batch}_files count)
      set(clash FALSE)
      foreach(name IN LISTS names)
        if(name IN_LIST batch_${batch}_names)
          set(clash TRUE)
        endif()
      endforeach()
      if(count LESS PELLOQUIN_UNITY_BATCH_SIZE AND NOT clash)
        set(chosen ${batch})
      endif()
      math(EXPR batch "${batch} + 1")
    endwhile()
    if(chosen STREQUAL "")
      set(chosen ${batches})
      math(EXPR batches "${batches} + 1")
    endif()
    list(APPEND batch_${chosen}_files "${file}")
    list(APPEND batch_${chosen}_names ${names})
    list(APPEND chosen_batches ${chosen})
  endforeach()
  set(${out} "${chosen_batches}" PARENT_SCOPE)
endfunction()

# Batches `target`'s .cpp files. Kept out of every batch, compiled on their
# own: a file that raises its optimisation with `#pragma GCC optimize` (the
# pragma would hold for the rest of its batch) and one that includes Xlib's
# headers (their macros None, Bool, Status...).
function(pelloquin_unity_build target)
  if(NOT PELLOQUIN_UNITY_BUILD OR NOT PELLOQUIN_PRECOMPILED_HEADERS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(batched "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$" AND EXISTS "${source}")
      file(STRINGS "${source}" apart REGEX "^#pragma GCC optimize|^#include <X11/")
      if(NOT apart)
        list(APPEND batched "${source}")
      endif()
    endif()
  endforeach()
  pelloquin_unity_batches("${batched}" batches)
  foreach(source batch IN ZIP_LISTS batched batches)
    set_source_files_properties("${source}" DIRECTORY "${source_dir}"
      PROPERTIES UNITY_GROUP "${target}_${batch}")
  endforeach()
endfunction()

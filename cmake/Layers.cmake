# The program's layers, lowest first. Each is a shared library that links only
# the layers below it, so a call against the order fails to link; every
# `#include "Room/File.h"` in src/ is checked against the same order when the
# build is configured, so an include against it stops the build before it starts.
#
#   base      result type, logger, constants, paths, serial queue (Qt Core),
#             and what a later start needs to hand its link over (one instance)
#   platform  our layer over X11, D-Bus and the system libraries
#   model     preferences, localisation, annotation model, capture record,
#             cache, export, utilities (Qt Gui only: no widgets)
#   capture   region selection and the capture engines
#   overlay   the pinned capture window and its own small windows
#   ui        menus, settings, notes, text selection, first-run windows
#   hotkeys   global hotkeys (beside the interface, below the application)
#   app       the application controller
set(PELLOQUIN_LAYERS base platform model capture overlay ui hotkeys app)

# A file belongs to the first layer whose pattern matches its path under src/.
set(PELLOQUIN_LAYER_PATTERN_base "^(Core/(Result|Logger|Constants)|Platform/(SerialQueue|XdgPaths|SingleInstance|InstanceLock|LinkHandOver|InstanceLauncher|MemoryPolicy|ProfileOwner))[.+]")
set(PELLOQUIN_LAYER_PATTERN_platform "^Platform/")
set(PELLOQUIN_LAYER_PATTERN_model "^(Core|Utilities|Annotation|Cache|Export)/|^Capture/CaptureMetadata[.+]")
set(PELLOQUIN_LAYER_PATTERN_capture "^Capture/")
set(PELLOQUIN_LAYER_PATTERN_overlay "^Overlay/")
set(PELLOQUIN_LAYER_PATTERN_ui "^UI/")
set(PELLOQUIN_LAYER_PATTERN_hotkeys "^Hotkeys/")
set(PELLOQUIN_LAYER_PATTERN_app "^App/")

# The layers each one may use, itself included.
set(PELLOQUIN_LAYER_USES_base base)
set(PELLOQUIN_LAYER_USES_platform base platform)
set(PELLOQUIN_LAYER_USES_model base platform model)
set(PELLOQUIN_LAYER_USES_capture base platform model capture)
set(PELLOQUIN_LAYER_USES_overlay base platform model capture overlay)
set(PELLOQUIN_LAYER_USES_ui base platform model capture overlay ui)
set(PELLOQUIN_LAYER_USES_hotkeys base platform model hotkeys)
set(PELLOQUIN_LAYER_USES_app ${PELLOQUIN_LAYERS})

# The layer of `path` (relative to src/), or "" when it is in none.
function(pelloquin_layer_of path out)
  foreach(layer IN LISTS PELLOQUIN_LAYERS)
    if(path MATCHES "${PELLOQUIN_LAYER_PATTERN_${layer}}")
      set(${out} ${layer} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The layers a file includes from src/ (its `#include "Room/File.h"` lines).
function(pelloquin_included_layers file out)
  file(STRINGS "${file}" lines REGEX "^#include \"[A-Za-z]+/[^\"]+\"")
  set(layers "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    pelloquin_layer_of("${included}" layer)
    if(layer)
      list(APPEND layers ${layer})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES layers)
  set(${out} "${layers}" PARENT_SCOPE)
endfunction()

# The lowest layer that may use every layer in `layers` (for a test program:
# the layer it tests).
function(pelloquin_lowest_layer_using layers out)
  foreach(candidate IN LISTS PELLOQUIN_LAYERS)
    set(fits TRUE)
    foreach(layer IN LISTS layers)
      if(NOT layer IN_LIST PELLOQUIN_LAYER_USES_${candidate})
        set(fits FALSE)
      endif()
    endforeach()
    if(fits)
      set(${out} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Stops the configuration on any include in src/ that runs against the order.
function(pelloquin_check_layer_includes src_dir files)
  set(faults "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${src_dir}" "${file}")
    pelloquin_layer_of("${rel}" layer)
    file(STRINGS "${file}" lines REGEX "^#include \"[A-Za-z]+/[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
      pelloquin_layer_of("${included}" included_layer)
      if(included_layer AND NOT included_layer IN_LIST PELLOQUIN_LAYER_USES_${layer})
        string(APPEND faults "\n  ${rel} (${layer}) includes ${included} (${included_layer})")
      endif()
    endforeach()
  endforeach()
  if(faults)
    message(FATAL_ERROR "Includes against the layer order (a lower layer declares an interface that a higher one implements instead):${faults}")
  endif()
endfunction()

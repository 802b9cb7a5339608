# cf_make_font(<target> INPUT <console font> OUTPUT <font file> [COLOUR <1-255>] [SCALE <n>] [PACKED])
# Makes a font file (packed with PACKED) at build time from a Linux console
# font with assetkit, through a target of that name.
function(cf_make_font target)
  cmake_parse_arguments(ARG "PACKED" "INPUT;OUTPUT;COLOUR;SCALE" "" ${ARGN})
  if(NOT ARG_COLOUR)
    set(ARG_COLOUR 15)
  endif()
  if(NOT ARG_SCALE)
    set(ARG_SCALE 1)
  endif()
  set(packed "")
  if(ARG_PACKED)
    set(packed "--packed")
  endif()
  get_filename_component(directory ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND $<TARGET_FILE:assetkit> font ${ARG_INPUT} ${ARG_OUTPUT} --colour ${ARG_COLOUR} --scale ${ARG_SCALE} ${packed}
    DEPENDS assetkit ${ARG_INPUT}
    COMMENT "Making ${ARG_OUTPUT} from ${ARG_INPUT}"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${ARG_OUTPUT})
endfunction()

# The help book of the windowed program: the hand-written topics of this
# folder and the metric reference, written by vlm_helpgen from the core's
# metric catalogue and reference table (a page per metric, the page "Metrics
# by level" listing them, and their items in the contents and the keyword
# index), zipped into VLM4.htb beside the program (the toolkit's HTML help
# reads the archive as it stands). The same reference is written beside it as
# metric_reference.md, readable without the program.
add_executable(vlm_helpgen ${CMAKE_CURRENT_LIST_DIR}/helpgen_metrics.cpp)
target_link_libraries(vlm_helpgen PRIVATE vlm_core)

set(_help_src ${CMAKE_CURRENT_LIST_DIR})
set(_help_stage ${CMAKE_CURRENT_BINARY_DIR}/help)
set(_help_static VLM4.hhp contents.hhc index.html model.html inputs.html analysis.html console.html memory.html)
set(_help_static_paths "")
foreach(_f IN LISTS _help_static)
  list(APPEND _help_static_paths ${_help_src}/${_f})
endforeach()
set(VLM_HELP_BOOK ${CMAKE_CURRENT_BINARY_DIR}/VLM4.htb)
set(VLM_METRIC_REFERENCE ${CMAKE_CURRENT_BINARY_DIR}/metric_reference.md)
set(_help_files ${CMAKE_CURRENT_BINARY_DIR}/help_files.txt)
add_custom_command(
  OUTPUT ${VLM_HELP_BOOK} ${VLM_METRIC_REFERENCE}
  BYPRODUCTS ${_help_files}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_help_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_help_stage}
  COMMAND ${CMAKE_COMMAND} -E copy ${_help_static_paths} ${_help_stage}
  COMMAND vlm_helpgen ${_help_stage} ${_help_src}/keywords.hhk ${_help_src}/contents.hhc ${VLM_METRIC_REFERENCE}
          ${_help_files}
  COMMAND ${CMAKE_COMMAND} -E chdir ${_help_stage} ${CMAKE_COMMAND} -E tar cf ${VLM_HELP_BOOK} --format=zip
          --files-from=${_help_files}
  DEPENDS vlm_helpgen ${_help_static_paths} ${_help_src}/keywords.hhk
  COMMENT "Writing the help book VLM4.htb and the metric reference"
  VERBATIM)
add_custom_target(vlm_help ALL DEPENDS ${VLM_HELP_BOOK} ${VLM_METRIC_REFERENCE})

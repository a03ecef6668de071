list(APPEND VLM_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/../stencil.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../stenciltraits.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../sysmem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../layer_flt32band.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../outputmwa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../resultsetmwa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../resultsetmwa_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_xmwa.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_xmwa_worker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_xmwa_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../engine_xmwa_counts.cpp
)

# Applies QUORBEL_SANITIZE to every target of the build.
if(QUORBEL_SANITIZE)
  # GCC's "undefined" leaves out float-to-integer overflow, which is undefined all the same.
  if("undefined" IN_LIST QUORBEL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND QUORBEL_SANITIZE float-cast-overflow)
  endif()
  list(JOIN QUORBEL_SANITIZE "," _sanitizers)
  add_compile_options(-fsanitize=${_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_sanitizers})
  message(STATUS "Sanitizers: ${_sanitizers}")
endif()

set(TREMOLINE_WARNINGS -Wall -Wextra -Wpedantic)
option(TREMOLINE_WARNINGS_AS_ERRORS "Stop the build at a warning in our own code (setup.sh and CI turn it on)" OFF)
if(TREMOLINE_WARNINGS_AS_ERRORS)
  list(APPEND TREMOLINE_WARNINGS -Werror)
endif()

# One static library per top folder, made of every source below it.
function(tremoline_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    # A folder whose sources have not landed yet still yields a linkable library.
    set(sources ${PROJECT_BINARY_DIR}/generated/${name}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(${name} PRIVATE ${TREMOLINE_WARNINGS})
endfunction()

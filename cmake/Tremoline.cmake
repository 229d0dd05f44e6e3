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

# The programs allocate through jemalloc: glibc's per-thread arenas keep what one thread freed out
# of reach of another, and a large conversion (read on workers, written on one thread) then holds
# some 10 % more than it uses. Not with a sanitizer or a fuzz build, which bring their own allocator.
option(TREMOLINE_JEMALLOC "Link the programs, tests and benchmarks with jemalloc" ON)
if(TREMOLINE_JEMALLOC AND (TREMOLINE_FUZZ OR "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize"))
  set(TREMOLINE_JEMALLOC OFF)
endif()
if(TREMOLINE_JEMALLOC)
  find_library(JEMALLOC_LIBRARY jemalloc REQUIRED)
  find_path(JEMALLOC_INCLUDE_DIR jemalloc/jemalloc.h REQUIRED)
endif()
# One arena for all threads: a conversion's long-lived photos are made on the reading's workers
# among their short-lived rows, and every arena's partly used pages then stayed with it to the run's
# end (some 30 MB at 100,000 images, 40 MB at 400,000), for no time gained. MALLOC_CONF still
# overrides it.
set(TREMOLINE_JEMALLOC_OPTIONS "narenas:1")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/generated/tremoline_jemalloc_options.cpp CONTENT
"// Read by jemalloc when it starts.
extern \"C\" {
extern const char* const malloc_conf;
const char* const malloc_conf = \"${TREMOLINE_JEMALLOC_OPTIONS}\";
}
")
function(tremoline_allocator target)
  if(TREMOLINE_JEMALLOC)
    target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated/tremoline_jemalloc_options.cpp)
    target_link_libraries(${target} PRIVATE ${JEMALLOC_LIBRARY})
    target_include_directories(${target} PRIVATE ${JEMALLOC_INCLUDE_DIR})
    target_compile_definitions(${target} PRIVATE TREMOLINE_JEMALLOC=1)
  endif()
endfunction()

# The browser build (emcmake cmake): the form, the graphics demo and the form
# reader compiled to WebAssembly on the platform's web backend, and the
# static site that serves them. Nothing is fetched: no emscripten ports, only
# the header-only libraries Debian installs, reached through a directory of
# links so that the host's C library headers stay out of the way.

set(CF_HOST_HEADERS ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${CF_HOST_HEADERS})
foreach(header_dir CLI nlohmann)
  find_path(CF_HOST_${header_dir} ${header_dir} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT CF_HOST_${header_dir})
    message(FATAL_ERROR "No ${header_dir} headers in /usr/include: run scripts/install-deps build")
  endif()
  file(CREATE_LINK ${CF_HOST_${header_dir}}/${header_dir} ${CF_HOST_HEADERS}/${header_dir} SYMBOLIC)
endforeach()
add_library(cf_host_headers INTERFACE)
target_include_directories(cf_host_headers SYSTEM INTERFACE ${CF_HOST_HEADERS})

# Small before fast: the pages' programs spend their time waiting, and every
# byte is loaded before the first frame.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Oz")

# The link options every page's program shares: calls that wait give the
# browser back (Asyncify), memory grows as needed, no runtime download.
set(CF_WEB_LINK_OPTIONS
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sMALLOC=emmalloc
  -sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=FS,ccall,callMain
  -sINVOKE_RUN=0)

add_subdirectory(platform)
add_subdirectory(assets)
add_subdirectory(textpage)
add_subdirectory(gfx)
add_subdirectory(form)
add_subdirectory(web)

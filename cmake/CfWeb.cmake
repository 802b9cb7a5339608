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
# byte is loaded before the first frame. Optimised across their files at the
# link (LTO), which leaves out what no page's program reaches: 4 % of the
# form, 9 % of the demo.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG -flto")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "-Oz -flto")

# Calls that wait give the browser back (Asyncify). Asyncify must take for
# a possible wait every call it cannot follow (virtual, std::function, the C
# library's function pointers) and instruments all that may lead to one. The
# C and C++ libraries never wait, nor does any destructor or the copying of
# a std::function: kept out, they cost neither the code nor the time. What
# may wait is the programs' own code and a std::function's call, which stay.
# The names are the library's members ("<...>::"), so that no function of
# the programs that returns a library type matches.
set(cf_string "std::__2::basic_string<char, std::__2::char_traits<char>, std::__2::allocator<char> >")
set(CF_WEB_NEVER_WAITS
  "operator new*" "std::__2::__libcpp_allocate*" "std::__2::allocator_traits<*>::*"
  "${cf_string}::*" "std::__2::_MetaBase<*> ${cf_string}::*"
  "std::__2::__split_buffer<*>::*" "std::__2::vector<*>::*" "std::__2::deque<*>::*"
  "std::__2::__deque_iterator<*>::*" "std::__2::__deque_iterator<*> std::__2::move*"
  "std::__2::__throw*" "std::logic_error::*"
  "std::__2::unique_ptr<*>::reset*" "std::__2::unique_ptr<*>::operator=*" "std::__2::shared_ptr<*>::*"
  "std::__2::default_delete<*>::operator()*"
  "std::__2::function<*>::function*" "std::__2::__function::__value_func<*>::__value_func*"
  "std::__2::__function::__func<*>::__clone*" "std::__2::__function::__func<*>::destroy*"
  "*::~*" "__cxxabiv1::*" __cxa_can_catch __cxa_is_pointer_type __cxa_pure_virtual
  printf_core vfiprintf fiprintf iprintf out pad pop_arg __fwritex fflush __stdio_exit
  close_file getenv __vfprintf_internal snprintf vsnprintf sn_write puts fputs fwrite __stdio_write
  __stdout_write)
list(JOIN CF_WEB_NEVER_WAITS "\n" never_waits)
set(CF_WEB_NEVER_WAITS_FILE ${PROJECT_BINARY_DIR}/never-waits.txt)
file(CONFIGURE OUTPUT ${CF_WEB_NEVER_WAITS_FILE} CONTENT "${never_waits}\n" @ONLY)

# The link options every page's program shares: memory grows as needed, no
# runtime download. Of the runtime only what the pages use: FS and callMain,
# the Module settings page.js gives and preRun, which the demo's embedded
# font is made in; strings through TextDecoder, which every browser that
# runs WebAssembly has, and 64-bit integers as BigInt.
set(CF_WEB_LINK_OPTIONS
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=@${CF_WEB_NEVER_WAITS_FILE}
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sMALLOC=emmalloc
  -sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=FS,callMain -sINVOKE_RUN=0
  -sINCOMING_MODULE_JS_API=arguments,canvas,print,printErr,onExit,onRuntimeInitialized,preRun,instantiateWasm
  -sTEXTDECODER=2 -sDYNAMIC_EXECUTION=0 -sWASM_BIGINT)
# A site whose programs stop at a wait that passes through a function left
# uninstrumented (the wait lists below wrong), rather than going wrong
# later: for the browser tests, never for serving.
option(CF_WEB_CHECK_WAITS "Build the web programs with Asyncify's and the runtime's checks" OFF)
if(CF_WEB_CHECK_WAITS)
  list(APPEND CF_WEB_LINK_OPTIONS -sASSERTIONS=1)
endif()

# emscripten's own JavaScript comes out with its spaces gone but its names
# long: terser shortens the local names and folds the code. Names at the top
# and properties stay, the pages and the programs' EM_JS reach them by name.
find_program(CF_TERSER terser NO_CMAKE_FIND_ROOT_PATH)
if(NOT CF_TERSER)
  message(FATAL_ERROR "No terser to shorten the pages' JavaScript: run scripts/install-deps web")
endif()
# Debian's terser finds its modules there, whichever node runs it; the
# input comes first, as --mangle would take it for its own.
set(CF_TERSER_COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs ${CF_TERSER})
set(CF_TERSER_OPTIONS --compress --mangle)
# Linked through a script that shortens the link's JavaScript output, so
# that a program is never left in the site unshortened.
function(cf_web_shorten target)
  set_target_properties(${target} PROPERTIES
    CXX_LINKER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/web-link-shortened;${CF_TERSER}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web-link-shortened)
endfunction()

# A program of the pages: the shared link options, its JavaScript shortened.
function(cf_web_link target)
  target_link_options(${target} PRIVATE ${CF_WEB_LINK_OPTIONS})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CF_WEB_NEVER_WAITS_FILE})
  cf_web_shorten(${target})
endfunction()

# A program whose waits are all known: Asyncify follows no call through a
# pointer, and instruments only the direct callers of the wait and the
# functions named here, each one that makes such a call on the way to a
# wait (a virtual clock, the keyboard's wait, an editor's notice) and every
# function above it up to main, as the named ones are not followed upwards.
# The names are the linked program's, after inlining: a name no longer
# there fails the link (web-link-shortened), as its callers would be left
# out; a call through a pointer that comes to wait must be named.
function(cf_web_waits_only_through target)
  list(JOIN ARGN "\n" waits)
  set(file ${PROJECT_BINARY_DIR}/${target}-waits.txt)
  file(CONFIGURE OUTPUT ${file} CONTENT "${waits}\n" @ONLY)
  target_link_options(${target} PRIVATE -sASYNCIFY_IGNORE_INDIRECT -sASYNCIFY_ADD=@${file})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()

add_subdirectory(platform)
add_subdirectory(assets)
add_subdirectory(textpage)
add_subdirectory(gfx)
add_subdirectory(form)
add_subdirectory(web)

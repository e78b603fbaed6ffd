# Every target of the tree (libraries, the program, tests, benchmarks, fuzz
# targets, the stand-alone tools) builds with these warnings. With
# MOREL_WERROR (the CI build) a warning fails the build; a user's build only
# prints it, so a newer compiler's new warning never stops ./scripts/run.
function(morel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(MOREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# The step scripts live beside the executable at run time (the pictures are
# built into it).
function(morel_copy_runtime_files target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/engine/bats $<TARGET_FILE_DIR:${target}>/engine/bats
    VERBATIM)
endfunction()

# Build settings every library may read (maker's details, addresses, source folder).
function(morel_build_settings target)
  target_compile_definitions(${target} PRIVATE
    MOREL_COMPANY_NAME="${MOREL_COMPANY_NAME}"
    MOREL_COMPANY_SHORT="${MOREL_COMPANY_SHORT}"
    MOREL_COPYRIGHT="${MOREL_COPYRIGHT}"
    MOREL_SUPPORT_EMAIL="${MOREL_SUPPORT_EMAIL}"
    MOREL_HELP_EMAIL="${MOREL_HELP_EMAIL}"
    MOREL_DONATE_ALT_URL="${MOREL_DONATE_ALT_URL}"
    MOREL_WEBSITE_URL="${MOREL_WEBSITE_URL}"
    MOREL_ERROR_REPORT_URL="${MOREL_ERROR_REPORT_URL}"
    MOREL_ERROR_REPORT_KEY="${MOREL_ERROR_REPORT_KEY}"
    MOREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    $<$<BOOL:${MOREL_PACKAGED_BUILD}>:MOREL_PACKAGED_BUILD=1>)
endfunction()

# morel_add_library(NAME
#   DIRS  folders whose sources (recursively) belong to the library
#   EXCLUDE regular expressions of sources inside those folders that are not its own
#   DEPS  other morel libraries it may include and link
#   LINKS outside libraries)
# A folder belongs to one library; the layer check below turns an include of a
# library outside what it links into a build error.
function(morel_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;DEPS;LINKS" ${ARGN})
  set(own)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND own ${found})
  endforeach()
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER own EXCLUDE REGEX "${rx}")
  endforeach()
  add_library(${name} STATIC ${own})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_LINKS})
  morel_build_settings(${name})
  morel_warnings(${name})

  # Layer check data: which library owns each file, and what each may reach.
  set(reach ${name})
  foreach(dep IN LISTS ARG_DEPS)
    get_property(dep_reach GLOBAL PROPERTY MOREL_REACH_${dep})
    list(APPEND reach ${dep_reach})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY MOREL_REACH_${name} ${reach})
  set_property(GLOBAL APPEND PROPERTY MOREL_LIBRARIES ${name})
  foreach(src IN LISTS own)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    set_property(GLOBAL APPEND PROPERTY MOREL_OWNERS "${rel}=${name}")
  endforeach()
  set_property(GLOBAL PROPERTY MOREL_SOURCES_${name} ${own})
endfunction()

# Writes the owner table and adds, for every library, a check that runs
# before it compiles and fails the build when one of its files includes a
# header of a library it may not reach.
function(morel_layer_checks)
  get_property(owners GLOBAL PROPERTY MOREL_OWNERS)
  string(REPLACE ";" "\n" owners_text "${owners}")
  file(WRITE ${CMAKE_BINARY_DIR}/layers/owners.txt "${owners_text}\n")
  get_property(libs GLOBAL PROPERTY MOREL_LIBRARIES)
  foreach(lib IN LISTS libs)
    get_property(reach GLOBAL PROPERTY MOREL_REACH_${lib})
    get_property(sources GLOBAL PROPERTY MOREL_SOURCES_${lib})
    set(stamp ${CMAKE_BINARY_DIR}/layers/${lib}.ok)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLIB=${lib} "-DREACH=${reach}"
              -DOWNERS=${CMAKE_BINARY_DIR}/layers/owners.txt
              -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${stamp}
              "-DSOURCES=${sources}"
              -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
      DEPENDS ${sources} ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake
      COMMENT "Checking the includes of ${lib}"
      VERBATIM)
    add_custom_target(${lib}_layers DEPENDS ${stamp})
    add_dependencies(${lib} ${lib}_layers)
  endforeach()
endfunction()

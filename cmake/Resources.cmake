# The resources the build makes: programs in tools/ draw them (studio and material maps, and such) into
# TESSARON_RESOURCE_DIR, the folder "resources" beside the executable, where resourceFolder()
# (platform/core/resources.h) finds them. Nothing they make is committed. The install copies the folder
# into the data folder, which an installed program finds from its own place.
set(TESSARON_RESOURCE_DIR ${PROJECT_BINARY_DIR}/resources)
add_custom_target(tessaron_resources ALL)
# The resources only the program itself waits for (tests that need such a file make a small one).
add_custom_target(tessaron_program_resources)

# Where the installed program looks, relative to its own folder.
file(RELATIVE_PATH installed_resources ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/tessaron/resources)
set_property(SOURCE ${PROJECT_SOURCE_DIR}/src/platform/core/resources.cpp TARGET_DIRECTORY tessaron_platform
             APPEND PROPERTY COMPILE_DEFINITIONS TESSARON_INSTALLED_RESOURCES="${installed_resources}")
install(DIRECTORY ${TESSARON_RESOURCE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaron/resources)

# tessaron_resource_tool(<name> SOURCES <files...> [LINK <libraries...>] OUTPUTS <file names...>
#                        [ARGS <arguments...>] [PROGRAM_ONLY])
# Builds the program <name> from SOURCES and runs it as `<name> <resource folder> [ARGS...]` whenever it
# was rebuilt or one of its files is missing. It must write every file named in OUTPUTS into the folder
# it is given (and exit with a status other than 0 when it cannot). The files become part of
# tessaron_resources, which the executable and every target marked by tessaron_uses_resources wait for;
# with PROGRAM_ONLY part of tessaron_program_resources, which only the executable waits for (and then
# neither the program nor its files are made with TESSARON_PROGRAM_RESOURCES off).
function(tessaron_resource_tool name)
  cmake_parse_arguments(A "PROGRAM_ONLY" "" "SOURCES;LINK;OUTPUTS;ARGS" ${ARGN})
  if(NOT A_SOURCES OR NOT A_OUTPUTS)
    message(FATAL_ERROR "tessaron_resource_tool(${name}): SOURCES and OUTPUTS are needed")
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_PROGRAM_ONLY AND NOT TESSARON_PROGRAM_RESOURCES)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LINK} tessaron_warnings)
  list(TRANSFORM A_OUTPUTS PREPEND ${TESSARON_RESOURCE_DIR}/ OUTPUT_VARIABLE outputs)
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TESSARON_RESOURCE_DIR}
    COMMAND ${name} ${TESSARON_RESOURCE_DIR} ${A_ARGS}
    DEPENDS ${name}
    COMMENT "Making the resources of ${name}"
    VERBATIM)
  add_custom_target(${name}_resources DEPENDS ${outputs})
  if(A_PROGRAM_ONLY)
    add_dependencies(tessaron_program_resources ${name}_resources)
  else()
    add_dependencies(tessaron_resources ${name}_resources)
  endif()
endfunction()

# tessaron_uses_resources(<target>): <target> is built after every resource and knows their folder as the
# definition TESSARON_RESOURCE_DIR (a test points resourceFolder() at it; a test's executable lives in a
# folder of its own).
function(tessaron_uses_resources target)
  add_dependencies(${target} tessaron_resources)
  target_compile_definitions(${target} PRIVATE TESSARON_RESOURCE_DIR="${TESSARON_RESOURCE_DIR}")
endfunction()

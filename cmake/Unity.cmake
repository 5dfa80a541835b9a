# Unity builds (-DCMAKE_UNITY_BUILD=ON, as scripts/test.sh builds) compile each target's files a batch at a
# time as one translation unit, so the headers they share (ImGui, the kit, AppModel, the standard library)
# are parsed once a batch rather than once a file: most of a clean build's time is that parsing.
# The files listed in cmake/unity_apart.txt define file-local names that clash with another file's in one
# unit, or read a name another file's `using` would change; they are compiled on their own.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/unity_apart.txt tessaron_unity_apart REGEX "^[^#]")

# tessaron_unity_apart(<sources...>): marks those of the sources that are listed to be compiled alone. Called
# in the directory that makes the target, as source properties belong to a directory.
function(tessaron_unity_apart)
  foreach(src IN LISTS ARGN)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(rel IN_LIST tessaron_unity_apart)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

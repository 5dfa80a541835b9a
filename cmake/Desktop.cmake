# Tessaron on the desktop. desktop/file_types.txt is the one table of the files Tessaron opens: from it the
# configure step makes the app's extension lists (desktop/file_types.h), the desktop entry's MimeType key and
# the MIME package of Tessaron's own types. The install puts the program, the entry, the MIME package and the
# icon (the SVG and PNGs drawn from it at build time) under the prefix.

# The desktop entry's id: also the icon's name, the MIME package's name and the window's class.
set(TESSARON_APP_ID "org.tessaron.Tessaron")

set(file_types_table ${PROJECT_SOURCE_DIR}/desktop/file_types.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file_types_table})
file(STRINGS ${file_types_table} file_type_lines)

set(kinds song picture video template share)
foreach(kind IN LISTS kinds)
  set(${kind}_extensions "")
endforeach()
set(TESSARON_MIME_TYPES "")
set(mime_entries "")
foreach(line IN LISTS file_type_lines)
  if(line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(NOT line MATCHES "^([a-z]+)[ \t]+([a-z0-9.+-]+/[a-z0-9.+-]+)[ \t]+([^\"]*[^\" \t])[ \t]*(\"([^\"]+)\")?[ \t]*$")
    message(FATAL_ERROR "desktop/file_types.txt: cannot read the line \"${line}\"")
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(type ${CMAKE_MATCH_2})
  set(comment "${CMAKE_MATCH_5}")
  string(REGEX REPLACE "[ \t]+" ";" extensions "${CMAKE_MATCH_3}")
  if(NOT kind IN_LIST kinds)
    message(FATAL_ERROR "desktop/file_types.txt: unknown kind \"${kind}\" for ${type}")
  endif()
  list(APPEND TESSARON_MIME_TYPES ${type})

  # The MIME package declares a type with a comment whole, and adds the patterns marked "+" to a known one.
  set(globs "")
  foreach(extension IN LISTS extensions)
    set(added FALSE)
    if(extension MATCHES "^\\+(.*)$")
      set(extension ${CMAKE_MATCH_1})
      set(added TRUE)
    endif()
    if(NOT extension MATCHES "^[a-z0-9]+$")
      message(FATAL_ERROR "desktop/file_types.txt: \"${extension}\" is not a lower-case extension")
    endif()
    list(APPEND ${kind}_extensions ${extension})
    if(added OR comment)
      string(APPEND globs "    <glob pattern=\"*.${extension}\"/>\n")
    endif()
  endforeach()
  if(comment)
    if(kind STREQUAL "song")
      set(icon audio-x-generic)
      set(parent "")
    else()
      # Tessaron's own files are JSON text.
      set(icon text-x-generic)
      set(parent "    <sub-class-of type=\"application/json\"/>\n")
    endif()
    string(APPEND mime_entries "  <mime-type type=\"${type}\">\n    <comment>${comment}</comment>\n"
           "${parent}    <generic-icon name=\"${icon}\"/>\n${globs}  </mime-type>\n")
  elseif(globs)
    string(APPEND mime_entries "  <mime-type type=\"${type}\">\n${globs}  </mime-type>\n")
  endif()
endforeach()
list(REMOVE_DUPLICATES TESSARON_MIME_TYPES)

# The C++ lists, each extension once, in the table's order.
foreach(kind IN LISTS kinds)
  list(REMOVE_DUPLICATES ${kind}_extensions)
  list(LENGTH ${kind}_extensions ${kind}_count)
  if(${kind}_count EQUAL 0)
    message(FATAL_ERROR "desktop/file_types.txt: no extensions for the kind ${kind}")
  endif()
  list(TRANSFORM ${kind}_extensions PREPEND "\"" OUTPUT_VARIABLE quoted)
  list(TRANSFORM quoted APPEND "\"")
  list(JOIN quoted ", " ${kind}_list)
endforeach()
if(NOT template_count EQUAL 1)
  message(FATAL_ERROR "desktop/file_types.txt: templates have exactly one extension")
endif()
configure_file(${PROJECT_SOURCE_DIR}/desktop/file_types.h.in ${PROJECT_BINARY_DIR}/generated/desktop/file_types.h @ONLY)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/desktop/desktop_id.h CONTENT
"// The desktop entry's id, made by the build: the window's class, so desktops match it to the entry.
#pragma once

namespace tessaron {

inline constexpr const char* kDesktopId = \"@TESSARON_APP_ID@\";

}  // namespace tessaron
" @ONLY)
# The model (the templates' file names), the stage (pictures and videos) and the app (which has the generated
# folder already) route by it.
target_include_directories(tessaron_model PRIVATE ${PROJECT_BINARY_DIR}/generated)
target_include_directories(tessaron_stage PRIVATE ${PROJECT_BINARY_DIR}/generated)

# The desktop entry and the MIME package.
list(JOIN TESSARON_MIME_TYPES ";" mime_key)
set(TESSARON_MIME_TYPES "${mime_key};")
set(desktop_out ${PROJECT_BINARY_DIR}/desktop)
configure_file(${PROJECT_SOURCE_DIR}/desktop/tessaron.desktop.in ${desktop_out}/${TESSARON_APP_ID}.desktop @ONLY)
file(CONFIGURE OUTPUT ${desktop_out}/${TESSARON_APP_ID}.xml
     CONTENT "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">
${mime_entries}</mime-info>
" @ONLY)

# The icon: the SVG as it is, and PNGs drawn from it by librsvg.
set(icon_svg ${PROJECT_SOURCE_DIR}/desktop/tessaron.svg)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_pngs "")
foreach(size 48 128 256)
  set(png ${desktop_out}/icons/${size}/${TESSARON_APP_ID}.png)
  # rsvg-convert makes no folders, and only some generators (Ninja) make an output's folder themselves.
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${desktop_out}/icons/${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${icon_svg}
    DEPENDS ${icon_svg}
    COMMENT "Drawing the ${size}-pixel icon")
  list(APPEND icon_pngs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(tessaron_icons ALL DEPENDS ${icon_pngs})

install(TARGETS tessaron RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${desktop_out}/${TESSARON_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop_out}/${TESSARON_APP_ID}.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TESSARON_APP_ID}.svg)
# Installing straight into the prefix (no DESTDIR staging) brings the desktop's caches up to date, so the
# file manager knows the new types and offers Tessaron for them at once.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    set(share \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
    find_program(update_mime update-mime-database)
    find_program(update_desktop update-desktop-database)
    if(update_mime)
      execute_process(COMMAND \${update_mime} \"\${share}/mime\")
    endif()
    if(update_desktop)
      execute_process(COMMAND \${update_desktop} -q \"\${share}/applications\")
    endif()
  endif()
")

# Every view folder (kit/, window/, chrome/, cards/, panel/, ...) builds into one views library, the only
# one besides the window host that sees SDL2 and Dear ImGui.
set(view_folders kit window chrome cards panel sources_views export_sheet settings onboarding controller_settings mini
    device_views library models3d_views)
set(srcs "")
foreach(folder IN LISTS view_folders)
  file(GLOB_RECURSE more CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  list(APPEND srcs ${more})
endforeach()
# The kit's values without UI are their own library (src/kit/values/CMakeLists.txt).
list(FILTER srcs EXCLUDE REGEX "/src/kit/values/")
# Cairo draws the kit's pictures that need paths off screen (the effect menus' images).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
# GLib lower-cases the menus' searches character by character.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
if(srcs)
  add_library(tessaron_views STATIC ${srcs})
  tessaron_unity_apart(${srcs})
  target_include_directories(tessaron_views PUBLIC ${PROJECT_SOURCE_DIR}/src)
  # The tape art is linked only: its headers need no more than Cairo, which the views have already.
  target_link_libraries(tessaron_views PUBLIC tessaron_app tessaron_window tessaron_kit_values
    $<LINK_ONLY:tessaron_tapes> tessaron_tape_shaders tessaron_card_shaders PRIVATE tessaron_warnings PkgConfig::CAIRO PkgConfig::GLIB)
else()
  add_library(tessaron_views INTERFACE)
  target_link_libraries(tessaron_views INTERFACE tessaron_app tessaron_window tessaron_kit_values)
endif()
# ICU upper-cases the pads' computer keys as the controllers lower-case them.
pkg_check_modules(VIEWS_ICU REQUIRED IMPORTED_TARGET icu-uc)
if(srcs)
  target_link_libraries(tessaron_views PRIVATE PkgConfig::VIEWS_ICU)
endif()
# Pango sets the texts of the kit's pictures drawn on Cairo and the texts the font atlas cannot draw:
# its headers for those files only (it is linked through the tape art).
pkg_check_modules(VIEWS_PANGO REQUIRED pangocairo)
set_source_files_properties(${PROJECT_SOURCE_DIR}/src/kit/painter_cairo.cpp
  ${PROJECT_SOURCE_DIR}/src/kit/shaped_text.cpp PROPERTIES
  INCLUDE_DIRECTORIES "${VIEWS_PANGO_INCLUDE_DIRS}")
# The font atlas grows by faces fontconfig finds; the labels of ImGui's widgets are put in the order they
# show by fribidi (whose headers come with Pango's). Linked only, so no other file's flags change.
pkg_check_modules(VIEWS_TEXT REQUIRED fontconfig fribidi)
if(srcs)
  target_link_libraries(tessaron_views PRIVATE ${VIEWS_TEXT_LINK_LIBRARIES})
endif()

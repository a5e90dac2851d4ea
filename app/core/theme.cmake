# The App's look: colour contrast, the HCT colour science behind its dynamic colour scheme, the theme
# with its Brand colours and type, the window-size rules, and the shipped fonts with their licences.
add_library(app_theme STATIC
  color_utils.cpp
  cam16.cpp
  hct.cpp
  temperature.cpp
  dynamic_scheme.cpp
  hsl.cpp
  contrast.cpp
  color_scheme.cpp
  brand.cpp
  text_style.cpp
  theme.cpp
  theme_transition.cpp
  layout.cpp
  fonts.cpp
  license_registry.cpp
)
target_include_directories(app_theme PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(app_theme PUBLIC Qt6::Gui Qt6::Widgets)

set(app_theme_font_files
  assets/fonts/manrope/Manrope-Regular.ttf
  assets/fonts/manrope/Manrope-Medium.ttf
  assets/fonts/manrope/Manrope-SemiBold.ttf
  assets/fonts/manrope/Manrope-Bold.ttf
  assets/fonts/manrope/Manrope-ExtraBold.ttf
  assets/fonts/manrope/OFL.txt
  assets/fonts/outfit/Outfit-Regular.ttf
  assets/fonts/outfit/Outfit-Medium.ttf
  assets/fonts/outfit/Outfit-SemiBold.ttf
  assets/fonts/outfit/Outfit-Bold.ttf
  assets/fonts/outfit/OFL.txt
)
list(TRANSFORM app_theme_font_files PREPEND ${PROJECT_SOURCE_DIR}/)
qt_add_resources(app_theme app_theme_fonts
  PREFIX "/"
  BASE ${PROJECT_SOURCE_DIR}
  FILES ${app_theme_font_files}
)

tavelin_test(app_theme_test
  SOURCES hct_test.cpp contrast_test.cpp theme_test.cpp layout_test.cpp
  LIBS app_theme)

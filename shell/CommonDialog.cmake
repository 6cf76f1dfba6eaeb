# The common-dialog wrapper with the font and printer objects it fills.
add_library(corvex_commondialog STATIC
  GCommonDialog.cpp GCommonDialog.h GCommonDialogEvents.h
  GCommonDialogText.cpp GCommonDialogInternal.h
  StdFont.cpp StdFont.h
  cPrinter.cpp cPrinter.h)
target_link_libraries(corvex_commondialog PUBLIC corvex_common corvex_commdlg)

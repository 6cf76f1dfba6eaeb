# The common-dialog wrapper, answered through the dialog functions' test answers, and once
# per dialog kind against the real dialog.
corvex_add_test(commondialog_text_tests SOURCES GCommonDialogTextTest.cpp
  LIBS corvex_commondialog)
corvex_add_test(commondialog_tests GUI TIMEOUT 60
  SOURCES GCommonDialogFileTest.cpp GCommonDialogColorFontTest.cpp GCommonDialogPrintTest.cpp
          GCommonDialogHookTest.cpp GCommonDialogRealDialogTest.cpp
  LIBS corvex_commondialog)

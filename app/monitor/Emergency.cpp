#include "ui/VOZadoraTestDlg.h"

// There is no emergency action to count for yet.
void CVOZadoraTestDlg::CalibrateProgress() {}

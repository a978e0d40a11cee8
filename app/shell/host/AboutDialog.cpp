#include "AboutDialog.h"
void ShowAboutDialog(QWidget*) {}

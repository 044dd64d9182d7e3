// Corvane Quillon: the desktop program.
#include "run_app.h"

int main() { quillon::run_app(); }

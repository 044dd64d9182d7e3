// The program with WebKit's automation allowed, for the window tests only; never shipped.
#include "run_app.h"

int main() { quillon::run_app(true); }

// Dunmere: the back office.
#include "backoffice/startup/startup.h"

int main(int argc, char** argv) { return shop::bo::RunDunmere(argc, argv); }

// The link check's program (see the top CMakeLists.txt): it holds every
// object of the libraries without windows and is never run.
int main() { return 0; }

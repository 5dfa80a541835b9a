// Tessaron's entry: wiring only. Files given on the command line are opened as a file manager would
// hand them over.
int main(int, char**) { return 0; }

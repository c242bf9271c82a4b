// Links one layer's objects with the layers below it only: a call in the
// wrong direction leaves an undefined symbol and the build fails.
int main() { return 0; }

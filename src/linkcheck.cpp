// The program of the link checks: it needs nothing, so everything a library
// member calls must come from that library or the layers below it.
int main() { return 0; }

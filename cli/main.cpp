#include <cstdio>
int main() { std::puts("tessara-cli"); return 0; }

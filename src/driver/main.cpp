// Program entry of the wave simulator.
int main() { return 0; }

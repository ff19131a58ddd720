// Linked with every object of the core and nothing else it does not name itself: building it
// shows the core needs no window, sound device, picture or network library.
int main() { return 0; }

// Waits until standard input closes (the test that started it is done), at most a minute, so a
// test that dies early leaves nothing running for long. Its arguments are only there to be seen
// in the process table.
#include <poll.h>

int main() {
  pollfd in{0, POLLIN, 0};
  ::poll(&in, 1, 60'000);
  return 0;
}

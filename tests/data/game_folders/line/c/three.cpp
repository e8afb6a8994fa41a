#include <vector>
// #include "a/one.hpp" would close a loop; a comment does not

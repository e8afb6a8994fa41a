// The floor of the headless start-up figure: a C++ program that prints a line.
#include <iostream>

int main() {
    std::cout << "hello\n";
    return 0;
}

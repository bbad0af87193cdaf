#include "app/App.h"

int main(int argc, char** argv) {
    return Tolm::RunApp(argc, argv);
}

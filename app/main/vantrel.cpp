// The vantrel program.
#include "app/appmain.h"

int main(int argc, char** argv) {
    return AppMain(argc, argv);
}

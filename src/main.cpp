// Pelloquin's entry point.
#include "App/PelloquinApp.h"

int main(int argc, char** argv)
{
    return PelloquinApp::main(argc, argv);
}

// Pelloquin's entry point.
#include "App/PelloquinApp.h"
#include "Platform/MemoryPolicy.h"

int main(int argc, char** argv)
{
    MemoryPolicy::returnLargeBlocksToSystem();
    return PelloquinApp::main(argc, argv);
}

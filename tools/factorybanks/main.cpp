/*
 * Command-line entry that resolves its one argument as the output folder and calls writeBanks,
 * exiting with 2 on wrong usage, 1 on a failed write and 0 on success.
 */
#include "FactoryBankGenerator.h"

#include <iostream>

// Writes factoryBank0.kpbank .. factoryBank3.kpbank into the folder given.
int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "Usage: KelpoMakeFactoryBanks OUTPUT_FOLDER" << std::endl;
        return 2;
    }

    // A relative argument is taken from the working directory; getChildFile returns an absolute
    // one as given.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[1]));

    if (! kelpo::FactoryBankGenerator::writeBanks (folder))
    {
        std::cerr << "Could not write the factory banks into " << folder.getFullPathName() << std::endl;
        return 1;
    }

    std::cout << "Wrote " << kelpo::FactoryBankGenerator::numBanks << " factory banks into "
              << folder.getFullPathName() << std::endl;
    return 0;
}

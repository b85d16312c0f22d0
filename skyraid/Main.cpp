// skyraid: the plane raid. Intro, then missions at the level chosen on the console until q, then
// the closing screen.
#include "Skyraid.h"

#include "gamekit/graph.h"
#include "gamekit/io.h"

using Skyraid::exit2;
using Skyraid::niveau;

int main()
{
    if (!Graph::Init(1, 1, 599, 599)) {
        IO::WrStr("Sorry, graphics doesn't work");
        IO::WrLn();
        return 1;
    }
    Skyraid::Sound();
    Skyraid::Intro();
    do {
        Skyraid::Kies();
        niveau = static_cast<char>(IO::RdKey());
        if (Skyraid::SetLevel(niveau))
            Skyraid::Start();
        else if (niveau == 'q')
            exit2 = true;
        else
            IO::WrStr(" ");
    } while (!exit2);
    Skyraid::Outro();
    return 0;
}

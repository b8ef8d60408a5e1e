#file deep/bla_table.cpp
# A node's escape room without the tables' margins on |Z| and on the room.
# Not applied: they cover a few roundings of 2^-53 of |Z| and of the room, and a δ at the node's
# radius takes about 1 - 2^-10 of the room (the slope's |C1| r1 against |A1|), far more than they
# are; only a room of exactly the radius would show it.
s/    const double room = tableDown(circle_.radiusLow - tableUp(centreDistance(m, reference)));/    const double room = circle_.radiusLow - centreDistance(m, reference);/

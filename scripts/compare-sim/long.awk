# Writes the key script of a long run: every 50 frames the player walks right,
# jumps, throws, walks back and throws again; every 1000 frames P pauses and
# goes on at once; Space is held throughout, so every lost game starts again.
BEGIN {
  frames = 30000
  print "1-" frames " space"
  for (s = 1; s <= frames; s += 50) {
    print s "-" s + 7 " right"
    print s + 10 " up"
    print s + 12 " alt"
    print s + 20 "-" s + 25 " left"
    print s + 30 " alt"
    print s + 36 " up"
    if ((s - 1) % 1000 == 500) print s + 44 " p"
  }
}

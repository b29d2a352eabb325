#!/usr/bin/env python3
"""run_fuzz: makes the seed files with the ffmpeg program and runs the
decoder's fuzz target over them.

    run_fuzz.py FUZZER [--corpus DIR] [LIBFUZZER OPTIONS...]

Without --corpus the seeds go to a temporary folder, removed afterwards; with
it they are made in DIR (when it holds none yet) and DIR keeps what the run
finds. The exit status is the fuzzer's.
"""

import os
import shutil
import subprocess
import sys
import tempfile

TONE = "-f lavfi -i aevalsrc='0.5*sin(440*2*PI*t)|0.4*sin(660*2*PI*t):s=%d:d=%s'"
SIX = ("-f lavfi -i aevalsrc='0.3*sin(300*2*PI*t)|0.3*sin(400*2*PI*t)|0.3*sin(500*2*PI*t)|"
       "0.3*sin(600*2*PI*t)|0.3*sin(700*2*PI*t)|0.3*sin(800*2*PI*t):s=48000:d=0.03:c=5.1'")

# One small file per container and codec the decoder meets.
SEEDS = [
    ("cover.jpg", "-f lavfi -i color=c=red:s=8x8 -frames:v 1"),
    ("mono.wav", TONE % (44100, 0.03) + " -ac 1 -c:a pcm_s16le -bitexact"),
    ("low.wav", TONE % (8000, 0.1) + " -ac 1 -c:a pcm_u8"),
    ("stereo.flac", TONE % (48000, 0.05) + " -c:a flac"),
    ("low.ogg", TONE % (22050, 0.2) + " -c:a libvorbis"),
    ("tone.opus", TONE % (48000, 0.2) + " -c:a libopus -b:a 24k"),
    ("tone.mp3", TONE % (32000, 0.2) + " -c:a libmp3lame -b:a 32k"),
    ("cover.mp3", "-i {dir}/cover.jpg " + TONE % (44100, 0.2) +
     " -map 0:v -map 1:a -c:v copy -disposition:v:0 attached_pic -c:a libmp3lame -b:a 32k"),
    ("video.mkv", "-f lavfi -i testsrc=s=16x16:r=5:d=0.2 " + TONE % (48000, 0.2) +
     " -map 0:v -map 1:a -c:v mjpeg -c:a aac -b:a 32k"),
    ("tone.m4a", TONE % (24000, 0.2) + " -c:a aac -b:a 24k"),
    ("six.wav", SIX + " -c:a pcm_s16le"),
    ("tone.aiff", TONE % (11025, 0.05) + " -c:a pcm_s16be"),
]


def make_seeds(folder):
    for name, args in SEEDS:
        command = "ffmpeg -nostdin -v error -y %s '%s/%s'" % (args.format(dir=folder), folder, name)
        subprocess.run(command, shell=True, check=True)


def main(argv):
    fuzzer, rest = argv[1], argv[2:]
    corpus, temporary = None, None
    if len(rest) >= 2 and rest[0] == "--corpus":
        corpus, rest = rest[1], rest[2:]
        os.makedirs(corpus, exist_ok=True)
        if not os.listdir(corpus):
            make_seeds(corpus)
    else:
        corpus = temporary = tempfile.mkdtemp(prefix="fuzz_decode_audio-")
        make_seeds(corpus)
    try:
        return subprocess.run([fuzzer] + rest + [corpus]).returncode
    finally:
        if temporary:
            shutil.rmtree(temporary, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))

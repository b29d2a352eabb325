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
    ("tone.w64", TONE % (8000, 0.05) + " -c:a pcm_s16le"),
    ("tone.au", TONE % (8000, 0.05) + " -ac 1 -c:a pcm_s16be"),
    ("tone.aac", TONE % (22050, 0.2) + " -c:a aac -b:a 24k"),
    ("tone.mka", TONE % (8000, 0.1) + " -c:a flac"),
    ("tone.caf", TONE % (8000, 0.05) + " -c:a pcm_s16le"),
    ("tone.wv", TONE % (8000, 0.1) + " -c:a wavpack"),
    ("tone.wma", TONE % (22050, 0.2) + " -c:a wmav2 -b:a 32k"),
    ("tone.tta", TONE % (8000, 0.1) + " -c:a tta"),
    ("tone.voc", TONE % (8000, 0.1) + " -ac 1 -c:a pcm_u8"),
    # Two hours of silence in 28 KB: its header declares more than any cap.
    ("hours.flac", "-f lavfi -i anullsrc=r=8000:cl=mono -t 7000 -c:a flac -frame_size 32768"),
]

# Inputs FFmpeg reads that are no sound files: a script generating hours of
# beats, and a live playlist that would wait its target duration for its next part.
TEXT_SEEDS = [
    ("beats.sbg", "-SE\na: 300/0.5\nb: 200/-0.5\nNOW a\n+10:00:00 b\n"),
    ("live.opus", "#EXTM3U\n#EXT-X-TARGETDURATION:60\n#EXTINF:60,\nhttp://127.0.0.1:9/next.ts\n"),
]


def make_seeds(folder):
    for name, args in SEEDS:
        command = "ffmpeg -nostdin -v error -y %s '%s/%s'" % (args.format(dir=folder), folder, name)
        subprocess.run(command, shell=True, check=True)
    for name, text in TEXT_SEEDS:
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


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

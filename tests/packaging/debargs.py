"""The command line the package checks share: the .deb, the root it is unpacked in, the source
tree and the product's version."""
import argparse
import sys

ARGS = argparse.Namespace()


def parse_args():
    parser = argparse.ArgumentParser()
    parser.add_argument("--deb", required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--version", required=True)
    parser.parse_args(sys.argv[1:], namespace=ARGS)

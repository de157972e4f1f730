#!/usr/bin/env python3
"""What LibreOffice finds in RTF files and no longer finds after rtf-roundtrip.

Usage: tools/lo-compare.py [-v] [--keep DIR] TOOL FILE_OR_FOLDER...

Runs TOOL (build/tools/rtf-roundtrip) on every RTF file given (folders are
searched for *.rtf), converts each original and each output to ODT with
LibreOffice (soffice --headless, a private profile) and compares the two:
the words of all text (body, headers and footers, notes, text boxes,
comments, table cells) as a multiset, and the number of objects of each kind.
Prints a line for each file that loses something, then the totals.
-v also lists the missing words; --keep DIR keeps the files made on the way.
"""
import argparse
import collections
import os
import signal
import subprocess
import sys
import tempfile
import time
import zipfile
import xml.etree.ElementTree as ET

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
    'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
}
TEXT, DRAW, STYLE = '{%s}' % NS['text'], '{%s}' % NS['draw'], '{%s}' % NS['style']

KINDS = ['frames', 'images', 'text boxes', 'footnotes', 'endnotes', 'links', 'fields',
         'comments', 'headers/footers', 'list items', 'tables', 'objects']
SIMPLE = {
    DRAW + 'frame': 'frames', DRAW + 'image': 'images', DRAW + 'text-box': 'text boxes',
    TEXT + 'a': 'links', '{%s}annotation' % NS['office']: 'comments',
    TEXT + 'list-item': 'list items', '{%s}table' % NS['table']: 'tables',
    DRAW + 'object': 'objects', DRAW + 'object-ole': 'objects',
}
FIELDS = {'date', 'time', 'page-number', 'page-count', 'word-count', 'character-count',
          'paragraph-count', 'file-name', 'author-name', 'title', 'subject', 'sequence',
          'bookmark-ref', 'reference-ref', 'note-ref', 'chapter', 'template-name'}
HEADERS = {STYLE + n for n in ('header', 'footer', 'header-left', 'footer-left',
                               'header-first', 'footer-first')}
# Elements whose start and end part words; all others (spans, links, fields) run inline.
BREAKS = {TEXT + n for n in ('p', 'h', 's', 'tab', 'line-break', 'note', 'note-citation',
                             'note-body', 'list-item')} | {
    DRAW + 'frame', DRAW + 'text-box', '{%s}annotation' % NS['office'],
    '{%s}table-cell' % NS['table'], '{%s}covered-table-cell' % NS['table']}
# Metadata and alternative texts, not text of the document.
SKIP = {'{http://purl.org/dc/elements/1.1/}creator', '{http://purl.org/dc/elements/1.1/}date',
        '{urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0}title',
        '{urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0}desc'}


def kind_of(el):
    if el.tag in SIMPLE:
        return SIMPLE[el.tag]
    if el.tag == TEXT + 'note':
        return el.get(TEXT + 'note-class', 'footnote') + 's'
    if el.tag.startswith(TEXT):
        name = el.tag[len(TEXT):]
        if name in FIELDS or name.endswith('-field'):
            return 'fields'
    if el.tag in HEADERS and (''.join(el.itertext()).strip() or el.find('.//draw:frame', NS) is not None):
        return 'headers/footers'
    return None


def collect(el, parts, kinds):
    if el.tag in SKIP:
        return
    kind = kind_of(el)
    if kind:
        kinds[kind] += 1
    brk = el.tag in BREAKS
    if brk:
        parts.append(' ')
    parts.append(el.text or '')
    for child in el:
        collect(child, parts, kinds)
        parts.append(child.tail or '')
    if brk:
        parts.append(' ')


def inventory(odt):
    """Returns (Counter of words, Counter of object kinds) of an ODT file."""
    parts, kinds = [], collections.Counter()
    with zipfile.ZipFile(odt) as z:
        for member, where in (('content.xml', 'office:body'), ('styles.xml', 'office:master-styles')):
            root = ET.fromstring(z.read(member))
            for el in root.findall(where, NS):
                collect(el, parts, kinds)
    return collections.Counter(''.join(parts).split()), kinds


def odt_name(outdir, f):
    return os.path.join(outdir, os.path.splitext(os.path.basename(f))[0] + '.odt')


def soffice(files, outdir, profile, stall=60):
    """Converts files to ODT in outdir, in order; True if soffice got through them all.

    soffice is stopped when no new file has come out for stall seconds."""
    cmd = ['soffice', '-env:UserInstallation=file://' + profile, '--headless', '--norestore',
           '--infilter=Rich Text Format', '--convert-to', 'odt', '--outdir', outdir] + files
    proc = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        done, since = -1, time.monotonic()
        while proc.poll() is None:
            time.sleep(0.5)
            n = sum(os.path.exists(odt_name(outdir, f)) for f in files)
            if n != done:
                done, since = n, time.monotonic()
            elif time.monotonic() - since > stall:
                break
        return proc.returncode == 0
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


def convert_all(files, outdir, profile):
    """Converts all files in as few soffice runs as it can: a file that makes soffice
    hang or crash is given up, and the files after it go to a new run."""
    todo = list(files)
    while todo and not soffice(todo, outdir, profile):
        made = [i for i, f in enumerate(todo) if os.path.exists(odt_name(outdir, f))]
        todo = todo[(made[-1] if made else -1) + 2:]
    return {f: odt_name(outdir, f) for f in files if os.path.exists(odt_name(outdir, f))}


def rtf_files(args):
    for a in args:
        if os.path.isdir(a):
            for top, _, names in sorted(os.walk(a)):
                yield from (os.path.join(top, n) for n in sorted(names) if n.lower().endswith('.rtf'))
        else:
            yield a


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('tool')
    ap.add_argument('paths', nargs='+')
    ap.add_argument('-v', '--verbose', action='store_true')
    ap.add_argument('--keep', metavar='DIR')
    opts = ap.parse_args()
    files = list(rtf_files(opts.paths))
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get('QT_QPA_PLATFORM', 'offscreen'))

    with tempfile.TemporaryDirectory(prefix='lo-compare-') as tmp:
        work = os.path.abspath(opts.keep or tmp)
        os.makedirs(work, exist_ok=True)
        pairs, problems = {}, {}
        for n, path in enumerate(files):
            orig = os.path.join(work, 'f%04d.rtf' % n)
            out = os.path.join(work, 'f%04d-saved.rtf' % n)
            with open(path, 'rb') as src, open(orig, 'wb') as dst:
                dst.write(src.read())
            try:
                r = subprocess.run([opts.tool, orig, out], env=env, capture_output=True, timeout=300)
                failed = r.returncode != 0 or not os.path.exists(out)
                why = 'exit %d: %s' % (r.returncode, r.stderr.decode(errors='replace').strip()[:200])
            except subprocess.TimeoutExpired:
                failed, why = True, 'no end after 300 s'
            if failed:
                problems[path] = 'tool failed (%s)' % why
            pairs[path] = (orig, None if failed else out)
        todo = [p for pair in pairs.values() for p in pair if p]
        odts = convert_all(todo, os.path.join(work, 'odt'), os.path.join(tmp, 'profile'))

        total = collections.Counter()
        for path, (orig, out) in pairs.items():
            if path in problems:
                print('%s: %s' % (path, problems[path]))
                total['tool failures'] += 1
                continue
            if orig not in odts:
                print('%s: LibreOffice cannot convert the original' % path)
                total['unreadable'] += 1
                continue
            words, kinds = inventory(odts[orig])
            total['files'] += 1
            total['words'] += sum(words.values())
            note = ''
            if out not in odts:
                note = ' (LibreOffice cannot convert our output: all counts as lost)'
                lost_words, lost_kinds = words, kinds
            else:
                words2, kinds2 = inventory(odts[out])
                lost_words, lost_kinds = words - words2, kinds - kinds2
            lost = sum(lost_words.values())
            if lost or lost_kinds:
                total['affected'] += 1
                total['words lost'] += lost
                for k, v in lost_kinds.items():
                    total[k] += v
                objs = ', '.join('%s %d' % (k, lost_kinds[k]) for k in KINDS if lost_kinds[k])
                print('%s: words missing %d%s%s' % (path, lost, '; ' + objs if objs else '', note))
                if opts.verbose and lost:
                    print('    ' + ' '.join(w[:30] for w in sorted(lost_words.elements()))[:400])

    print('\nfiles compared %d, LibreOffice cannot convert %d, tool failures %d' % (
        total['files'], total['unreadable'], total['tool failures']))
    print('words in originals %d, words lost %d' % (total['words'], total['words lost']))
    print('objects lost: ' + ', '.join('%s %d' % (k, total[k]) for k in KINDS))
    print('files affected %d' % total['affected'])


if __name__ == '__main__':
    sys.exit(main())

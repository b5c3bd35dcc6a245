import { describe, expect, it } from 'vitest';
import {
  attachmentName,
  imageSourceClass,
  isManagedPath,
  linkTargetClass,
  validateCommittedAsset,
  type KnowledgeAsset,
} from '../../src/pages/memory/editor/asset-paths';

describe('managed attachment paths', () => {
  it.each([
    ['./assets/a.png', true],
    ['./.assets/a.png', true],
    ['./assets/%E5%9B%BE.png', true],
    ['./assets/a%2Fb.png', false],
    ['./assets/a%252e.png', false],
    ['./assets/', false],
    ['./assets/sub/a.png', false],
    ['./assets/a.png?x=1', false],
    ['./assets/a.png#top', false],
    ['./assets/a\\b.png', false],
    ['./assets/..', false],
    ['./assets/%2e%2e', false],
    ['./assets/%00.png', false],
    ['./assets/%1f.png', false],
    ['./assets/%E5%9B', false],
    ['assets/a.png', false],
    ['/assets/a.png', false],
  ])('%s → %s', (path, managed) => {
    expect(isManagedPath(path)).toBe(managed);
  });
});

describe('image sources and link targets', () => {
  it.each([
    ['data:image/png;base64,AA', 'ephemeral'],
    [' BLOB:x', 'ephemeral'],
    ['file:///etc/passwd', 'ephemeral'],
    ['https://example.com/a.png', 'remote'],
    ['HTTP://example.com/a.png', 'remote'],
    ['./assets/a.png', 'managed'],
    ['../a.png', 'unsupported'],
  ])('image %s is %s', (source, expected) => {
    expect(imageSourceClass(source)).toBe(expected);
  });

  it.each([
    ['', 'relative'],
    ['#part', 'relative'],
    ['./assets/a.pdf', 'managed'],
    ['https://example.com', 'external'],
    ['mailto:a@b.c', 'external'],
    ['TEL:123', 'external'],
    ['notes.md', 'relative'],
    ['file:///etc/passwd', 'unsafe'],
    ['javascript:alert(1)', 'unsafe'],
    ['../secret.md', 'unsafe'],
    ['a\\..\\b', 'unsafe'],
    ['%252e%252e/x', 'unsafe'],
    ['/etc/passwd', 'unsafe'],
    ['~/x', 'unsafe'],
    ['C:\\x', 'unsafe'],
    ['%E5%9B', 'unsafe'],
    ['%0a', 'unsafe'],
  ])('link %s is %s', (target, expected) => {
    expect(linkTargetClass(target)).toBe(expected);
  });

  it.each([
    ['./assets/%E5%9B%BE.png', 'alt', '图.png'],
    ['https://example.com/dir/b%20c.png?x', 'alt', 'b c.png'],
    ['data:image/png;base64,AA', ' 截图 ', '截图'],
    ['data:image/png;base64,AA', '', '附件'],
    ['./assets/%E5%9B', 'alt', 'alt'],
  ])('attachment %s with alt %s is named %s', (source, alt, name) => {
    expect(attachmentName(source, alt, '附件')).toBe(name);
  });
});

describe('committed asset validation', () => {
  const image: KnowledgeAsset = {
    displayName: 'a.png',
    relativePath: './assets/a.png',
    kind: 'image',
    mimeType: 'image/png',
    sizeBytes: 10,
    markdown: '![a.png](./assets/a.png)',
  };
  const file: KnowledgeAsset = { ...image, displayName: 'r.pdf', relativePath: './assets/r.pdf', kind: 'document', mimeType: 'application/pdf', markdown: '[r.pdf](<./assets/r.pdf>)' };

  it('accepts an image and a file reference', () => {
    expect(validateCommittedAsset(image)).toBe(image);
    expect(validateCommittedAsset({ ...image, kind: 'file', mimeType: 'IMAGE/PNG' })).toBeTruthy();
    expect(() => validateCommittedAsset({ ...file, markdown: '[r.pdf](./assets/r.pdf)' })).not.toThrow();
  });

  it.each<[string, Partial<KnowledgeAsset>, string]>([
    ['a legacy path', { relativePath: './.assets/a.png', markdown: '![a](./.assets/a.png)' }, 'invalid managed path'],
    ['an escaping path', { relativePath: './assets/%2e%2e' }, 'invalid managed path'],
    ['a data URL beside the path', { markdown: '![x](data:image/png;base64,AA) ![a](./assets/a.png)' }, 'ephemeral Markdown URL'],
    ['a drive path', { markdown: '![a](<C:\\a.png>)' }, 'ephemeral Markdown URL'],
    ['another target', { markdown: '![a](./assets/b.png)' }, 'does not match the committed path'],
    ['a blank name', { displayName: '  ' }, 'empty display name'],
    ['a negative size', { sizeBytes: -1 }, 'invalid byte length'],
    ['a fractional size', { sizeBytes: 1.5 }, 'invalid byte length'],
    ['an image reference for a document', { kind: 'document', mimeType: 'application/pdf' }, 'kind does not match'],
  ])('refuses %s', (_, change, message) => {
    expect(() => validateCommittedAsset({ ...image, ...change })).toThrow(message);
  });
});
